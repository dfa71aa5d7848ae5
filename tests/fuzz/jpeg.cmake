vm_add_fuzz_target(jpeg LINKS vm_engine)
