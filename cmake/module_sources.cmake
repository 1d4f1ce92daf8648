# The module's sources, for both builds (Linux and win32/).
file(GLOB_RECURSE TSY_MODULE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/frame/*.cpp
  ${CMAKE_SOURCE_DIR}/effects/*.cpp
  ${CMAKE_SOURCE_DIR}/tools/*.cpp
  ${CMAKE_SOURCE_DIR}/resources/*.cpp)
