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

# Sprite pictures and the label font picture, drawn by a program of ours.
find_file(TVK_LABEL_FONT DejaVuSansMono.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED NO_DEFAULT_PATH)
find_file(TVK_BOLD_FONT DejaVuSans-Bold.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED NO_DEFAULT_PATH)
add_executable(tvk_make_pictures ${CMAKE_SOURCE_DIR}/resources/pictures/make_pictures.cpp)
target_include_directories(tvk_make_pictures PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tvk_make_pictures PRIVATE PkgConfig::STB)
set(tvk_pictures bone-arrow.png bone-circle.png bone-select-circle.png bone-radius.png bone-dark-circle.png
  black.png line-block.png line-red-block.png ui-toolbar-stop.png plain-node.png dotted-line.png
  square-handle.png bone-weight-circle.png checkerboard2.png character-dragon2.png fontTexture.png fontTexture2.png
  ui-translate-arrow1.png ui-translate-arrow2.png ui-translate-ball.png ui-rotate.png ui-scale-arrow1.png
  ui-scale-arrow2.png ui-splash-create.png ui-splash-open.png ui-splash-runtimes.png ui-splash-samples.png
  ui-splash-tutorials.png ui-splash-docs.png ui-splash-screen.png lightbulb.png heatmap.png)
list(TRANSFORM tvk_pictures PREPEND ${TVK_RESOURCE_DIR}/ OUTPUT_VARIABLE tvk_picture_outputs)
add_custom_command(OUTPUT ${tvk_picture_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TVK_RESOURCE_DIR}
  COMMAND tvk_make_pictures ${TVK_RESOURCE_DIR} ${TVK_LABEL_FONT} ${TVK_BOLD_FONT}
  DEPENDS tvk_make_pictures ${TVK_LABEL_FONT} ${TVK_BOLD_FONT} VERBATIM)
list(APPEND tvk_resource_outputs ${tvk_picture_outputs})

# The interface fonts, from fonts-dejavu-core, under the names the program asks for.
tvk_copy_resource(/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf Font-Regular.ttf)
tvk_copy_resource(/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf Font-Bold.ttf)

add_custom_target(tvk_resources ALL DEPENDS ${tvk_resource_outputs})
