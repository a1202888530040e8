/* The process-wide record of the boxes and targets that the pointer methods made and still hold.
 * The eight methods are separate shared libraries; they link this one library so that they all see
 * one record. An address that is not in it did not come from this process's methods (a pointer
 * loaded from a file, or kept after the methods were cleared from memory) and is never followed. */
#ifndef POINTER_RECORD_H
#define POINTER_RECORD_H

#ifdef __cplusplus
extern "C" {
#endif

void PointerRecordAddBox(const void *box);
int PointerRecordHasBox(const void *box);
void PointerRecordAddTarget(const void *target);
void PointerRecordRemoveTarget(const void *target);
int PointerRecordHasTarget(const void *target);

#ifdef __cplusplus
}
#endif

#endif
