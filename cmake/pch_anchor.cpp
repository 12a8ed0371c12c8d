// The one source of the precompiled-header targets: CMake builds a target's
// precompiled header only for a target with a source.
