// Where a test or benchmark program finds its fixture folders and the programs it starts.
#pragma once

namespace kavro_test::paths {

// Each is defined in the one source the build generates for the program that uses it (kavro_test_paths in
// cmake/KavroCompiler.cmake), so the absolute paths of a checkout live in that file alone and every other source
// compiles to the same text, and reuses the compiler cache, in a clone at another folder. A program that names
// one the build did not give it fails to link.

extern const char* const CORE_DATA;          ///< kavro-core/tests/data
extern const char* const SESSION_DATA;       ///< kavro-editor/session/tests/data
extern const char* const QM_DATA;            ///< kavro-qm/tests/data
extern const char* const TEXT_DATA;          ///< kavro-text/tests/data
extern const char* const MEDIA_CACHE;        ///< the media the tests make with the ffmpeg tool, under the build folder
extern const char* const SPEECH_MODELS;      ///< the stand-in models encoded by the build
extern const char* const KAVRO_EXE;          ///< the application built beside the program
extern const char* const KAVRO_AI_EXE;       ///< its assistant edition
extern const char* const FAKE_FILE_MANAGER;  ///< a stand-in org.freedesktop.FileManager1 service (kavro-os/testing)
extern const char* const FAKE_SCREENCAST;  ///< a stand-in desktop portal with a PipeWire screen (kavro-capture/testing)
extern const char* const SOURCE_ROOT;      ///< the checkout's top folder
extern const char* const JSON_SCHEMA_SUITE;  ///< the JSON Schema Test Suite's draft 7 cases (json-schema-test-suite)

}  // namespace kavro_test::paths
