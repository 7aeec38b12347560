# The one export macro. Everything is built hidden (CMAKE_*_VISIBILITY_PRESET); LRM_EXPORT marks
# what a library or module shows: the plug-in's main, the platform layer's calls, the test
# modules' entries, the validator's allocation counter.
add_compile_definitions([=[LRM_EXPORT=__attribute__((visibility("default")))]=])
