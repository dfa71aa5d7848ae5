vm_add_fuzz_target(sound LINKS vm_platform)
