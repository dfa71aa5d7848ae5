vm_add_fuzz_target(bmp LINKS vm_platform)
vm_add_fuzz_target(ico LINKS vm_platform)
