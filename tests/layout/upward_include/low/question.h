#pragma once

#include "high/answer.h"
