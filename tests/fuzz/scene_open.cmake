vm_add_fuzz_target(scene_open LINKS vm_engine)
