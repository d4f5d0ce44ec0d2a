#include "ui/unit2.h"
