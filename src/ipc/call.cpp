#include "ipc/call.h"
