include_guard(GLOBAL)

# Adds every folder under ROOT that holds a CMakeLists.txt, outermost first; a folder
# below one that was added is left to its parent.
function(zept_add_folders root)
  if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${root}")
    return()
  endif()
  file(GLOB_RECURSE lists RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/${root}/*CMakeLists.txt")
  list(SORT lists)
  # Folders an earlier call added (tests/support, before the tests that use it) stay added.
  get_property(added GLOBAL PROPERTY ZEPT_ADDED_FOLDERS)
  foreach(f IN LISTS lists)
    get_filename_component(name "${f}" NAME)
    if(NOT name STREQUAL "CMakeLists.txt")
      continue()
    endif()
    get_filename_component(dir "${f}" DIRECTORY)
    set(covered OFF)
    foreach(a IN LISTS added)
      string(FIND "${dir}/" "${a}/" pos)
      if(pos EQUAL 0)
        set(covered ON)
      endif()
    endforeach()
    if(NOT covered)
      add_subdirectory("${PROJECT_SOURCE_DIR}/${dir}" "${PROJECT_BINARY_DIR}/${dir}")
      list(APPEND added "${dir}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY ZEPT_ADDED_FOLDERS "${added}")
endfunction()

# zept_library(NAME SOURCES ... DEPS ...): a static library of one folder. Includes are
# rooted at platform/ and src/ so that headers read "Foundation/Value.h", "net/http/..."; a
# library outside them (server/) is included from the top ("server/...").  The library itself
# sees only the headers of the libraries that the layer table lets it use (zept_finish_layers);
# tests, benchmarks and programs see every root.
function(zept_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set(unlayered "$<NOT:$<BOOL:$<TARGET_PROPERTY:ZEPT_LAYERED>>>")
  target_include_directories(${name} INTERFACE
    "$<${unlayered}:${PROJECT_SOURCE_DIR}/platform>" "$<${unlayered}:${PROJECT_SOURCE_DIR}/src>")
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT folder MATCHES "^(platform|src)/")
    target_include_directories(${name} INTERFACE "$<${unlayered}:${PROJECT_SOURCE_DIR}>")
  endif()
  set_target_properties(${name} PROPERTIES ZEPT_LAYERED ON ZEPT_FOLDER "${folder}")
  set_property(GLOBAL APPEND PROPERTY ZEPT_LIBRARIES ${name})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# After every folder is added: writes the links between the libraries of the layer table to
# <build>/layers/links.txt for the check (cmake/CheckLayers.cmake), and gives each library an
# include root of its own, <build>/layers/include/<library>, that holds links to its own folder
# and to the folders of the lines above it, so that an include of a higher layer does not
# compile.
function(zept_finish_layers)
  include("${PROJECT_SOURCE_DIR}/cmake/ZeptLayers.cmake")
  set(table "${PROJECT_SOURCE_DIR}/cmake/layers.txt")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
  zept_layers_read(TABLE "${table}" FOLDERS folders LAYERS layers ERRORS errors)
  foreach(e IN LISTS errors)
    message(WARNING "${e}")
  endforeach()
  set(out "${PROJECT_BINARY_DIR}/layers")

  # Links of every target defined in the folders of platform/, src/ and server/.
  get_property(libraries GLOBAL PROPERTY ZEPT_LIBRARIES)
  set(lines "")
  set(targets "")
  foreach(root platform src server)
    file(GLOB_RECURSE lists RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt"
         "${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt")
    foreach(list_file IN LISTS lists)
      get_filename_component(dir "${list_file}" DIRECTORY)
      get_property(defined DIRECTORY "${PROJECT_SOURCE_DIR}/${dir}" PROPERTY BUILDSYSTEM_TARGETS)
      foreach(t IN LISTS defined)
        get_target_property(type ${t} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|INTERFACE_LIBRARY|EXECUTABLE)$")
          list(APPEND targets ${t})
          set_property(TARGET ${t} PROPERTY ZEPT_FOLDER "${dir}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  foreach(t IN LISTS targets)
    get_target_property(folder ${t} ZEPT_FOLDER)
    string(APPEND lines "target ${folder} ${t}\n")
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${t} LINK_LIBRARIES)
    endif()
    foreach(d IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      if(TARGET "${d}" AND "${d}" IN_LIST targets)
        get_target_property(to ${d} ZEPT_FOLDER)
        string(APPEND lines "link ${folder} ${t} ${to} ${d}\n")
      endif()
    endforeach()
  endforeach()
  file(WRITE "${out}/links.txt.new" "${lines}")
  file(COPY_FILE "${out}/links.txt.new" "${out}/links.txt" ONLY_IF_DIFFERENT)
  file(REMOVE "${out}/links.txt.new")

  # Include roots.
  list(LENGTH folders count)
  foreach(name IN LISTS libraries)
    get_target_property(folder ${name} ZEPT_FOLDER)
    list(FIND folders "${folder}" line)
    set(root "${out}/include/${name}")
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${root}")
    if(line EQUAL -1)
      # Not in the table yet (the check says so): it sees what it always saw.
      target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/platform" "${PROJECT_SOURCE_DIR}/src")
      continue()
    endif()
    set(visible "")
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      zept_layers_may_use(${line} ${i} "${layers}" allowed)
      if(allowed)
        list(GET folders ${i} f)
        if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${f}")
          zept_layers_include_prefix("${f}" prefix)
          # "!" sorts before "/": a folder comes before the folders nested in it.
          list(APPEND visible "${prefix}!${f}")
        endif()
      endif()
    endforeach()
    list(SORT visible)
    set(linked "")
    foreach(entry IN LISTS visible)
      string(REGEX MATCH "^[^!]+" prefix "${entry}")
      string(REGEX REPLACE "^[^!]+!" "" f "${entry}")
      # A folder nested in one already linked is seen through that link.
      set(covered FALSE)
      foreach(l IN LISTS linked)
        string(FIND "${prefix}/" "${l}/" at)
        if(at EQUAL 0)
          set(covered TRUE)
        endif()
      endforeach()
      if(covered)
        continue()
      endif()
      get_filename_component(parent "${root}/${prefix}" DIRECTORY)
      file(MAKE_DIRECTORY "${parent}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${f}" "${root}/${prefix}" SYMBOLIC)
      list(APPEND linked "${prefix}")
    endforeach()
    target_include_directories(${name} PRIVATE "${root}")
  endforeach()
endfunction()

# zept_thread_safety(TARGET...): clang's thread-safety analysis over the targets' own files, its
# findings errors (server/locks/Locks.h, server/README.md); nothing with another compiler.  The
# local servers and what includes their headers' inline code turn it on.
function(zept_thread_safety)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  foreach(t IN LISTS ARGN)
    target_compile_options(${t} PRIVATE -Wthread-safety -Wthread-safety-beta
                                        -Werror=thread-safety -Werror=thread-safety-beta)
  endforeach()
endfunction()

# zept_test(NAME SOURCES ... DEPS ... [SERIAL] [TIMEOUT s] [APART suite...] [GOLDENS dir]
# [LABELS ...] [BATCH n]): a GoogleTest program; each test suite runs in a process of its own (small
# ones together), each test with a fresh app home and a restarted process state (TZ=Asia/Shanghai,
# the C locale, ZEPT_RESOURCES naming the bundle: see tests/support).  TIMEOUT: the seconds one test may take
# (120).  APART: suites whose tests each run in a process of their own, side by side (parts of
# one long check).  SERIAL: its tests run with no other test beside them.  GOLDENS: it compares PNG goldens kept in that folder (beside its CMakeLists.txt),
# and its tests carry the label "golden", so that
#   ZEPT_UPDATE_GOLDENS=1 ctest --preset default -L golden
# re-makes every golden; a golden read by a test without the label fails (GoldenImage.cpp).
function(zept_test name)
  cmake_parse_arguments(A "SERIAL" "TIMEOUT;GOLDENS;BATCH" "SOURCES;DEPS;LABELS;APART" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  # A test program compiles as one batch: its files share GoogleTest, the servers' and the
  # screens' headers and the templates they instantiate (eight test programs of 18 batches: 428
  # CPU seconds, as one batch each: 277).  Names local to a file must then differ across the
  # program; BATCH n keeps batches of n files for a program whose files still repeat names.
  if(NOT A_BATCH)
    set(A_BATCH 0)
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE ${A_BATCH})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${A_DEPS} zept_test_support)
  # A test's own code runs once and is compiled for a quick build: at -O2 most of a test
  # file's compile went to optimising it (api_tests' second batch: 55 CPU seconds at -O2, 42 at
  # -O1, 35 at -O0; six of the heaviest batches 201 at -O1, 174 at -O0).  The libraries under
  # test, the test support (image comparisons, the test server) and the benchmarks keep -O2.
  # Nor does it carry line tables: a failed check names its file and line itself, and a
  # backtrace still names the test's functions (five heavy batches: 112 CPU seconds with line
  # tables, 102 without).
  target_compile_options(${name} PRIVATE "$<$<CONFIG:RelWithDebInfo,Release>:-O0;-g0>")
  zept_test_precompile(${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(serial FALSE)
  if(A_SERIAL)
    set(serial TRUE)
  endif()
  set(labels ${A_LABELS})
  if(A_GOLDENS)
    list(APPEND labels golden)
    # Relative to the source tree, so that a clone elsewhere compiles the same (SourceTree.h).
    file(RELATIVE_PATH golden_dir "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/${A_GOLDENS}")
    file(RELATIVE_PATH failure_dir "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/golden-failures")
    target_compile_definitions(${name} PRIVATE
      ZEPT_GOLDEN_DIR="${golden_dir}" ZEPT_GOLDEN_FAILURE_DIR="${failure_dir}")
  endif()
  # One CTest entry per test suite, small suites sharing one, listed when CTest starts
  # (cmake/ZeptTestSuites.cmake): a suite's tests share one process start, which for a program
  # linking the screens costs more than most of its tests.  Each test still has the timeout
  # (TestMain.cpp ends the process naming the test that overran it); the entry has the sum of
  # its tests'.
  list(JOIN labels "," label_names)
  set(environment "TZ=Asia/Shanghai" "LC_ALL=C" "ZEPT_RESOURCES=${PROJECT_SOURCE_DIR}/resources"
                  "ZEPT_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                  "ZEPT_TEST_LABELS=${label_names}" "ZEPT_TEST_TIMEOUT=${A_TIMEOUT}")
  set(properties "ENVIRONMENT [=[${environment}]=]")
  if(labels)
    string(APPEND properties " LABELS [=[${labels}]=]")
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake" CONTENT
    "set(PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(TARGET ${name})
set(LIST_FILE [==[${list_file}]==])
set(TIMEOUT ${A_TIMEOUT})
set(SERIAL ${serial})
set(APART [==[${A_APART}]==])
set(SETTINGS \"\${CMAKE_CURRENT_LIST_FILE}\")
set(PROPERTIES [==[${properties}]==])
if(EXISTS \"\${PROGRAM}\")
  include([==[${PROJECT_SOURCE_DIR}/cmake/ZeptTestSuites.cmake]==])
  include(\"\${LIST_FILE}\")
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
endfunction()

# Whether the target links the library, directly or through the libraries it links.
function(zept_links_to target library out)
  set(seen "")
  set(todo ${target})
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL library)
      set(found TRUE)
      break()
    endif()
    get_target_property(type ${t} TYPE)
    set(deps "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    foreach(d IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      list(APPEND todo ${d})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Test programs reuse precompiled headers (tests/support/pch): GoogleTest, the standard library
# and Foundation for every one, and the view headers for those that link UIKit.  Parsing those
# headers again in every test file was most of the time a test file took to compile.
# ZEPT_TEST_PCH=OFF compiles without them (to time a build either way).
function(zept_test_precompile name)
  if(NOT ZEPT_TEST_PCH)
    return()
  endif()
  # Threads are a language option the header must share: some test programs link them, so all do.
  target_compile_options(${name} PRIVATE -pthread)
  zept_links_to(${name} zept_uikit ui)
  if(ui)
    target_precompile_headers(${name} REUSE_FROM zept_test_pch_ui)
  else()
    target_precompile_headers(${name} REUSE_FROM zept_test_pch_base)
  endif()
endfunction()

# zept_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program (not run by CTest; scripts/test
# runs it once in its short mode).  Its main fails when a benchmark reports an error.
function(zept_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES} "${PROJECT_SOURCE_DIR}/bench/support/BenchMain.cpp")
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/bench")
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()

# zept_fuzz_target(NAME SOURCES ... DEPS ...): a libFuzzer target (clang only), written to
# <build>/fuzz/NAME.  The sources of what it fuzzes are listed among SOURCES, so that they carry
# the coverage and sanitizer instrumentation without changing the libraries the rest of the
# build links; DEPS give the rest.  Its saved inputs live in fuzz/corpus/<NAME without
# "_fuzzer">, replayed by a test of the ordinary build.
function(zept_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(STATUS "${name} needs clang; skipped")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE
    "${PROJECT_SOURCE_DIR}/platform" "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/fuzz"
    "${PROJECT_SOURCE_DIR}/tests")
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  # One file at a time: a target compiles a few library files beside its check, and a name they
  # share would only show in this clang build.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz"
                                           UNITY_BUILD OFF)
endfunction()

# zept_test_fuzz_checks(TEST SOURCES...): the test program replays saved fuzz inputs through
# the targets' own checks (their sources, given here); ZEPT_FUZZ_CORPUS names fuzz/corpus (relative
# to the source tree: support/SourceTree.h).
function(zept_test_fuzz_checks name)
  target_sources(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/fuzz")
  target_compile_definitions(${name} PRIVATE ZEPT_FUZZ_CORPUS="fuzz/corpus")
endfunction()
