#pragma once

#include "low/question.h"
