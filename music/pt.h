// The module loader and replayer.
#pragma once

// Message of the last load failure.
extern const char* pt_errorstr;
