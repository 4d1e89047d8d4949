// Any answer a reader could give, as one that was taken over would: the
// sanitiser's target in its second mode.
#define RL_RAW_ANSWERS
#include "tests/fuzz/HtmlSanitizerFuzz.cpp"
