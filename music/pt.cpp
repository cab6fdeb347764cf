// The module loader and replayer (placeholder until the real one lands).
#include "pt.h"

const char* pt_errorstr = "";
