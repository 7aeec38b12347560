# Bitmap resources compiled into a module. A resource script lists one resource a line:
#   <number> <file.bmp>      (file relative to the script; '#' starts a comment)
# lrm_embed_resources(<script> <output.cpp>) adds a build step that writes a C++ source holding
# the files' bytes and a load-time constructor registering them under the handle of the
# module the source is compiled into. Compile the output into that module itself.
#
# Run as a script (cmake -DSCRIPT=... -DOUTPUT=... -P EmbedResources.cmake) it writes the source.

# Reads a script into the lists <prefix>_IDS and <prefix>_FILES (absolute paths).
function(lrm_read_resource_script script prefix)
  get_filename_component(base "${script}" DIRECTORY)
  file(STRINGS "${script}" lines)
  set(ids "")
  set(files "")
  set(lineNumber 0)
  foreach(line IN LISTS lines)
    math(EXPR lineNumber "${lineNumber} + 1")
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([0-9]+)[ \t]+(.+)$")
      message(FATAL_ERROR "${script}:${lineNumber}: expected '<number> <file.bmp>', got '${line}'")
    endif()
    set(id "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
    if(id GREATER 65535)
      message(FATAL_ERROR "${script}:${lineNumber}: resource number ${id} is above 65535")
    endif()
    if(NOT IS_ABSOLUTE "${file}")
      set(file "${base}/${file}")
    endif()
    list(APPEND ids "${id}")
    list(APPEND files "${file}")
  endforeach()
  set(${prefix}_IDS "${ids}" PARENT_SCOPE)
  set(${prefix}_FILES "${files}" PARENT_SCOPE)
endfunction()

function(lrm_embed_resources script output)
  get_filename_component(script "${script}" ABSOLUTE)
  lrm_read_resource_script("${script}" res)
  # Editing the script re-runs configuration so that new files become dependencies.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DSCRIPT=${script} -DOUTPUT=${output} -P ${LRM_EMBED_RESOURCES_TOOL}
    DEPENDS "${script}" ${res_FILES} ${LRM_EMBED_RESOURCES_TOOL}
    COMMENT "Embedding bitmap resources of ${script}"
    VERBATIM)
endfunction()

set(LRM_EMBED_RESOURCES_TOOL "${CMAKE_CURRENT_LIST_FILE}" CACHE INTERNAL "")

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED SCRIPT AND DEFINED OUTPUT)
  lrm_read_resource_script("${SCRIPT}" res)
  set(arrays "")
  set(entries "")
  set(index 0)
  foreach(id IN LISTS res_IDS)
    list(GET res_FILES ${index} file)
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${SCRIPT}: resource ${id}: no file ${file}")
    endif()
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    if(hexLength EQUAL 0)
      message(FATAL_ERROR "${SCRIPT}: resource ${id}: ${file} is empty")
    endif()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    # Break the initialiser into lines of 16 bytes.
    string(REPEAT "0x..," 16 sixteen)
    string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
    string(APPEND arrays "// ${file}\nconst unsigned char resource${index}[] = {\n    ${bytes}};\n")
    string(APPEND entries "    {${id}, resource${index}, sizeof resource${index}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  if(index EQUAL 0)
    set(entries "    {0, nullptr, 0}, // the script lists no resources\n")
  endif()
  file(WRITE "${OUTPUT}.tmp" "// Generated from ${SCRIPT} at build time; do not edit.
#include \"platform/Module.h\"

namespace {

${arrays}
struct EmbeddedResource {
    WORD id;
    const unsigned char* bytes;
    size_t size;
};
const EmbeddedResource embeddedResources[] = {
${entries}};

HINSTANCE thisModule()
{
    static const char anchor = 0;
    return PlatformModuleFromAddress(&anchor);
}

// Loader thread, while this module loads: registers the bitmaps under its own handle. Nothing
// may leave load-time code; when one registration fails (out of memory) none stays, and the
// bitmaps then simply fail to load.
__attribute__((constructor)) void registerEmbeddedResources() noexcept
{
    const HINSTANCE module = thisModule();
    for (const EmbeddedResource& r : embeddedResources)
        if (r.bytes && !PlatformRegisterBitmapResource(module, r.id, r.bytes, r.size)) {
            PlatformUnregisterModuleResources(module);
            return;
        }
}

// Loader thread, while this module unloads: a later module at the same address starts clean.
__attribute__((destructor)) void unregisterEmbeddedResources() noexcept
{
    PlatformUnregisterModuleResources(thisModule());
}

} // namespace
")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
endif()
