/* The codec's source and sink over the installer's file handles: reads and
 * writes at the handle's current position, as ReadFile and WriteFile do. */
#ifndef QUORBELL_CODEC_FILES_H
#define QUORBELL_CODEC_FILES_H

#include "codec_io.h"
#include "platform.h"

/* The handle itself is the context: the adapters keep no state. */
CodecSource fileSource(HANDLE file);
CodecSink fileSink(HANDLE file);
/* Takes every byte and keeps none: for decoding a stream only to check it. */
CodecSink discardSink();

#endif
