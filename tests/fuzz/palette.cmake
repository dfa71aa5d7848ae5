vm_add_fuzz_target(palette LINKS vm_engine)
