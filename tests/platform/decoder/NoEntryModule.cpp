// A shared library that loads but is not the decoder board's: it has no KivDecoderCalls entry.

extern "C" [[gnu::visibility("default")]] int KivNotTheDecoder()
{
    return 0;
}
