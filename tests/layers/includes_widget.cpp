#include "ui/widgets/panel.h"
