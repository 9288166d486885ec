#pragma once

// The WebRTC voice activity detector exported by libwebrtc_audio_processing.so.1. The library
// ships no header for it, so the five entry points we call are declared here.

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct WebRtcVadInst VadInst;

// Null when out of memory.
VadInst* WebRtcVad_Create(void);
void WebRtcVad_Free(VadInst* handle);
// 0 on success, -1 on failure. Must precede WebRtcVad_set_mode.
int WebRtcVad_Init(VadInst* handle);
// Mode 0 (quality) to 3 (very aggressive). 0 on success, -1 on failure.
int WebRtcVad_set_mode(VadInst* handle, int mode);
// 1 voice, 0 no voice, -1 failure (bad rate or frame length).
int WebRtcVad_Process(VadInst* handle, int fs, const int16_t* audio_frame, size_t frame_length);
}
