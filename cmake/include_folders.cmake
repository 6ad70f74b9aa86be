# Include folders per target, so that a module's insides stay its own.
#
# A module's public headers are the .h files directly in its folder
# (databank/databank.h); headers in its subfolders (databank/internal/,
# platform/internal/, platform/posix/, platform/windows/) are its own. For
# each library the build makes two folders of links under
# <build>/include_folders, laid out as the source tree so that includes keep
# their "module/header.h" form:
#   public/<library>/<module>/<header>.h   a link to each public header;
#                                          the library and every target that
#                                          links it see this folder
#   own/<library>/<module>                 a link to the module's whole
#                                          folder; only the library sees it
# A module that includes another's subfolder header finds no such file and
# fails to build (tests/include_folders checks that it does). Test and
# benchmark code sees tests/ and bench/ whole, and of the modules only what
# it links. A header added or removed makes the build configure again.

set(vetrix_include_folders ${PROJECT_BINARY_DIR}/include_folders)

# Every target defined in `dir` and the folders below it.
function(vetrix_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vetrix_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The public and own folders of the library `target`, whose module is the
# folder it is defined in.
function(vetrix_module_include_folders target)
  get_target_property(folder ${target} SOURCE_DIR)
  file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${folder})
  set(public ${vetrix_include_folders}/public/${target})
  set(own ${vetrix_include_folders}/own/${target})
  file(REMOVE_RECURSE ${public} ${own})

  file(MAKE_DIRECTORY ${public}/${module})
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${folder} ${folder}/*.h)
  foreach(header ${headers})
    file(CREATE_LINK ${folder}/${header} ${public}/${module}/${header} SYMBOLIC)
  endforeach()

  get_filename_component(parent ${own}/${module} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${folder} ${own}/${module} SYMBOLIC)

  target_include_directories(${target} PUBLIC ${public} PRIVATE ${own})
endfunction()

# Gives every target of the project its include folders; called once every
# folder has been added.
function(vetrix_include_folders)
  set(test_code ${vetrix_include_folders}/test_code)
  file(REMOVE_RECURSE ${test_code})
  file(MAKE_DIRECTORY ${test_code})
  foreach(dir tests bench)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${test_code}/${dir} SYMBOLIC)
  endforeach()

  vetrix_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${folder})
    if(module MATCHES "^(tests|bench)(/|$)")
      target_include_directories(${target} PRIVATE ${test_code})
    elseif(type MATCHES "_LIBRARY$")
      vetrix_module_include_folders(${target})
    endif()
    # A program in a module's folder (app/, tools/) sees what it links.
  endforeach()
endfunction()
