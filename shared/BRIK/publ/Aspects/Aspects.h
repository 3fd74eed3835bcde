#pragma once

#include "Aspects/AspectHost_imp.h"
#include "Aspects/I_Aspect.h"
#include "Aspects/I_AspectHost.h"
