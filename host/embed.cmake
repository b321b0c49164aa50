# embed_file(<out_var> <symbol> <file>): writes an assembly source that places
# <file>'s bytes in the binary between <symbol>_begin and <symbol>_end, and
# sets <out_var> to it. Adding the source to a target rebuilds it whenever
# the file changes.
function(embed_file out_var symbol file)
  set(asm ${CMAKE_BINARY_DIR}/${symbol}.S)
  file(WRITE ${asm}.in
".section .rodata\n"
".global ${symbol}_begin\n"
".global ${symbol}_end\n"
".balign 16\n"
"${symbol}_begin:\n"
".incbin \"${file}\"\n"
"${symbol}_end:\n"
".section .note.GNU-stack,\"\",@progbits\n")
  configure_file(${asm}.in ${asm} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file})
  set(${out_var} ${asm} PARENT_SCOPE)
endfunction()
