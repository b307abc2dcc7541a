# Compiles ICU resource bundle sources (*.txt) with genrb into .res files.
# brellog_add_catalogue(<target> <source dir> <output dir>): one .res per .txt,
# rebuilt whenever a source changes; a .txt added later is picked up by the build.
# brellog_add_catalogue_tree(<target> <source root> <output root>): a resource
# directory, one folder per bundle (kylogcfg/, brellog/), as targets <target>_<bundle>
# gathered under <target>.
# SPDX-License-Identifier: MIT
function(brellog_add_catalogue target srcdir outdir)
  file(GLOB sources CONFIGURE_DEPENDS "${srcdir}/*.txt")
  set(outputs)
  foreach(src IN LISTS sources)
    get_filename_component(name "${src}" NAME_WE)
    set(res "${outdir}/${name}.res")
    add_custom_command(OUTPUT "${res}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${outdir}"
      COMMAND ${GENRB} -q -e UTF-8 -d "${outdir}" "${src}"
      DEPENDS "${src}"
      COMMENT "genrb ${src}")
    list(APPEND outputs "${res}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

function(brellog_add_catalogue_tree target srcroot outroot)
  add_custom_target(${target} ALL)
  foreach(bundle kylogcfg brellog)
    brellog_add_catalogue(${target}_${bundle} "${srcroot}/${bundle}" "${outroot}/${bundle}")
    add_dependencies(${target} ${target}_${bundle})
  endforeach()
endfunction()
