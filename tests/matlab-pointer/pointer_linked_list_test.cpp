// A realistic use: a linked list of structs built with put, walked with ref, and freed.
#include "pointer_session.h"

namespace {

using PointerLinkedList = PointerSession;

TEST_F(PointerLinkedList, ThousandNodesAreBuiltWalkedAndFreed) {
  constexpr int kNodes = 1000;
  mxArray* zero = Num(0);
  // head = pointer(); for i = 1000:-1:1, node = pointer(); put(node, 'value', i);
  // put(node, 'next', head); head = node; end
  mxArray* head = NewPointer();
  for (int i = kNodes; i >= 1; --i) {
    mxArray* node = NewPointer();
    Put(node, "value", Num(i));
    Put(node, "next", head);
    head = node;
  }
  EXPECT_EQ(MexPersistentArrayCount(), 2u * kNodes + 1);  // a box and a target per node, the end box

  // Walk: the values come in order, and the walk ends at the NULL pointer at the end.
  int count = 0;
  for (const mxArray* p = head; Ne(p, zero); p = Ref(p, "next")) {
    ++count;
    ASSERT_EQ(ScalarOf(Ref(p, "value")), count);
  }
  EXPECT_EQ(count, kNodes);

  // A change through a pointer kept elsewhere is seen by the walk.
  mxArray* middle = head;
  for (int i = 1; i < 500; ++i) {
    middle = Ref(middle, "next");
  }
  Put(middle, "value", Num(-1));
  const mxArray* p = head;
  for (int i = 1; i < 500; ++i) {
    p = Ref(p, "next");
  }
  EXPECT_EQ(ScalarOf(Ref(p, "value")), -1.0);

  // Free node by node, taking the next pointer before freeing.
  mxArray* node = head;
  while (Ne(node, zero)) {
    mxArray* next = Ref(node, "next");
    Free(node);
    node = next;
  }
  EXPECT_TRUE(Eq(head, zero));
  EXPECT_TRUE(Eq(middle, zero));
  EXPECT_EQ(mxGetNumberOfFields(StructOf(head)), 0);
  EXPECT_EQ(MexPersistentArrayCount(), static_cast<std::size_t>(kNodes) + 1);  // the boxes stay
  // Workspace values of this session are released at teardown; the live-array check there shows
  // that no call left a temporary behind.
}

}  // namespace
