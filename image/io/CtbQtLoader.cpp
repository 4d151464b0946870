/*
 * Recognises no file: the probe refuses everything and loading gives null.
 */
#include "image/io/CtbQtLoader.h"

bool QTLoader::Probe(FILE*, const unsigned char*, const char*) { return false; }

CtbImage* QTLoader::Load(FILE*) { return nullptr; }
