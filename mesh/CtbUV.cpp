/*
 * Creates, deletes and numbers texture coordinates through one and the same record pool.
 */
#include "mesh/CtbUV.h"

#include "mesh/CtbRecordPool.h"
#include "mesh/MeshElementList.h"

// The requested size is ignored; the pool's type alone fixes it.
void* CtbUV::operator new(std::size_t) { return CtbRecordPool<CtbUV>::Allocate(); }

void CtbUV::operator delete(void* record) { CtbRecordPool<CtbUV>::Release(record); }

int PoolRecordNumber(const CtbUV* record) { return CtbRecordPool<CtbUV>::RecordNumber(record); }
