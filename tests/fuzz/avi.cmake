vm_add_fuzz_target(avi LINKS vm_platform)
