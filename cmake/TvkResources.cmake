# The resource folder: a directory "resources" beside the tarvick executable, filled at build
# time. Programs find a file in it with getResourcePathString (platform/platform_services.h);
# test programs live elsewhere and point the lookup at TVK_RESOURCE_DIR.
set(TVK_RESOURCE_DIR ${CMAKE_BINARY_DIR}/src/resources)
set(tvk_resource_outputs)

# Copies a source file into the folder, under its own name or the one given.
function(tvk_copy_resource source)
  if(ARGC GREATER 1)
    set(name ${ARGV1})
  else()
    get_filename_component(name ${source} NAME)
  endif()
  add_custom_command(OUTPUT ${TVK_RESOURCE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${TVK_RESOURCE_DIR}/${name}
    DEPENDS ${source} VERBATIM)
  set(tvk_resource_outputs ${tvk_resource_outputs} ${TVK_RESOURCE_DIR}/${name} PARENT_SCOPE)
endfunction()

# Shader files, written for GLSL 330 core.
file(GLOB tvk_shader_files CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/resources/shaders/*.vsh ${CMAKE_SOURCE_DIR}/resources/shaders/*.fsh)
foreach(shader IN LISTS tvk_shader_files)
  tvk_copy_resource(${shader})
endforeach()

add_custom_target(tvk_resources ALL DEPENDS ${tvk_resource_outputs})
