#pragma once
// The task-scheduler component: the scheduler, its task items and their triggers.
#include "components/taskscheduler/TTaskItem.h"
#include "components/taskscheduler/TTaskScheduler.h"
#include "components/taskscheduler/TTriggers.h"
#include "components/taskscheduler/TaskErrors.h"
#include "components/taskscheduler/saUtils.h"
