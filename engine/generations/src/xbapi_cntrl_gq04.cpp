/*
 * Makes the short nozzle check this generation's nozzle check job.
 */
#include "engine_generations/xbapi_cntrl_gq04.h"

int32_t CXbapiCntrlGQ04::SendNozzleCheckJob() {
    return SendShortNozzleCheckJob();
}
