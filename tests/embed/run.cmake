# cmake -DSOURCE_DIR=<tests/embed> -DBINARY_DIR=<dir> -DTANDREL_SOURCE_DIR=<repository>
#       -DGENERATOR=<generator> -DCXX_COMPILER=<compiler> -P run.cmake
# Configures the consumer in BINARY_DIR from scratch, builds it and runs it.
# The environment's compiler flags are dropped: the consumer sets none.
foreach(variable IN ITEMS SOURCE_DIR BINARY_DIR TANDREL_SOURCE_DIR GENERATOR CXX_COMPILER)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
unset(ENV{CXXFLAGS})
unset(ENV{LDFLAGS})

file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G "${GENERATOR}"
          -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DTANDREL_SOURCE_DIR=${TANDREL_SOURCE_DIR}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${BINARY_DIR}/consumer COMMAND_ERROR_IS_FATAL ANY)
