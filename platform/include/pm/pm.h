/* The PM interface of this layer: include this one header. */
#ifndef PM_PM_H
#define PM_PM_H

#include "pmtypes.h"
#include "pmwin.h"
#include "pmgpi.h"
#include "pmmle.h"
#include "pmstddlg.h"
#include "pmdrag.h"
#include "pmdev.h"
#include "pmshapi.h"
#include "pmdos.h"
#include "pmwp.h"

#endif
