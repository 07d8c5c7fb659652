# Source lists are globbed per folder so that adding a file needs no edit here.
# Files below a folder named "gl" belong to tvk_gl, below "ui" to tvk_ui.
function(tvk_collect_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(tvk_split_layers all engine gl ui)
  set(e) 
  set(g)
  set(u)
  foreach(f IN LISTS ${all})
    if(f MATCHES "/gl/")
      list(APPEND g ${f})
    elseif(f MATCHES "/ui/|/qt/")
      list(APPEND u ${f})
    else()
      list(APPEND e ${f})
    endif()
  endforeach()
  set(${engine} ${e} PARENT_SCOPE)
  set(${gl} ${g} PARENT_SCOPE)
  set(${ui} ${u} PARENT_SCOPE)
endfunction()

# Headers nearly every file of the engine and its tests includes, compiled once per layer.
set(TVK_COMMON_PCH
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <mutex> <optional> <set>
  <string> <string_view> <unordered_map> <vector>
  <glm/glm.hpp> <glm/gtc/matrix_transform.hpp> <rapidjson/document.h> <rapidjson/stringbuffer.h>
  <rapidjson/writer.h> <box2d/b2_math.h>)
