# Builds OutsideProgram.cpp with the bare compiler against the platform library and runs it;
# any error of either step fails the test.
get_filename_component(library_dir ${LIBRARY} DIRECTORY)
execute_process(COMMAND ${COMPILER} ${FLAGS} -std=c++17 -Wall -Wextra -Werror -I${INCLUDE} ${SOURCE}
                        ${LIBRARY} -Wl,-rpath,${library_dir} -o ${PROGRAM}
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the outside program does not build against the public headers")
endif()
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the outside program's calls into the library failed (${ran})")
endif()
