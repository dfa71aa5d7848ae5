vm_add_fuzz_target(memmap LINKS vm_engine)
