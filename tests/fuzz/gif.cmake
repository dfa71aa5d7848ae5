vm_add_fuzz_target(gif LINKS vm_engine)
