vm_add_fuzz_target(lzh LINKS vm_engine)
vm_add_fuzz_target(lzhold LINKS vm_engine)
vm_add_fuzz_target(checksum LINKS vm_engine)
