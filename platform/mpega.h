// mpega.library: the MPEG audio decoder.
#pragma once
#include "platform/types.h"

struct MPEGA_OUTPUT {
    int16_t freq_div;  // 1, 2 or 4: divide the output frequency
    int16_t quality;   // 0 low to 2 high
    int32_t freq_max;  // highest output frequency
};

struct MPEGA_LAYER {
    int16_t force_mono;
    MPEGA_OUTPUT mono;
    MPEGA_OUTPUT stereo;
};

struct MPEGA_ACCESS;  // custom stream reading; null lets the library read the file itself

struct MPEGA_CTRL {
    MPEGA_ACCESS* bs_access;
    MPEGA_LAYER layer_1_2;
    MPEGA_LAYER layer_3;
    int16_t check_mpeg;
    int32_t stream_buffer_size;
};

struct MPEGA_STREAM {
    uint32_t norm;           // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    uint32_t layer;
    uint32_t bitrate;        // kbit/s
    uint32_t frequency;      // of the stream, Hz
    uint32_t channels;       // of the stream
    uint32_t dec_frequency;  // of the decoded samples, Hz
    uint32_t dec_channels;
    uint32_t ms_duration;    // estimated length, milliseconds
};

enum : int32_t { MPEGA_MAX_SAMPLES = 1152, MPEGA_ERR_EOF = -1, MPEGA_ERR_BADFRAME = -2 };

struct MpegaIFace {
    Interface base;

    MPEGA_STREAM* (*MPEGA_open)(const char* fileName, MPEGA_CTRL* control);
    void (*MPEGA_close)(MPEGA_STREAM* stream);
    // One frame into pcm[0] (left) and pcm[1] (right): samples per channel, MPEGA_ERR_EOF at the
    // end of the stream, other negative codes for damaged frames.
    int32_t (*MPEGA_decode_frame)(MPEGA_STREAM* stream, int16_t* pcm[2]);
};
