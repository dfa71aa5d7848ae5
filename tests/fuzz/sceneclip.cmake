vm_add_fuzz_target(sceneclip LINKS vm_editor)
