vm_add_fuzz_target(avi_sound LINKS vm_platform)
