// The one symbol a plug-in exports; everything else is built with hidden visibility.
#pragma once

#if defined(_WIN32)
#define KELVARA_EXPORT __declspec(dllexport)
#else
#define KELVARA_EXPORT __attribute__((visibility("default")))
#endif
