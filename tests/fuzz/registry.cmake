vm_add_fuzz_target(registry LINKS vm_platform)
