#pragma once

// Symbols other deliverables reach: classes and functions of the shared library and the extern "C" exports.
#define MH_EXPORT __attribute__((visibility("default")))
#define MH_EXTERN_C extern "C" MH_EXPORT
