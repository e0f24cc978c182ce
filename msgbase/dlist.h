// Doubly linked lists of nodes with lpPrev and lpNext, held by a first and a last
// pointer: the conferences, a conference's topics, the out-basket's objects, the
// side-file lists.
#pragma once

// Takes n out of the list; its own links are cleared.
template <typename Node>
void ListUnlink(Node* n, Node*& first, Node*& last) {
  if (n->lpPrev)
    n->lpPrev->lpNext = n->lpNext;
  else
    first = n->lpNext;
  if (n->lpNext)
    n->lpNext->lpPrev = n->lpPrev;
  else
    last = n->lpPrev;
  n->lpPrev = n->lpNext = nullptr;
}

// Puts n before at; a null at appends it.
template <typename Node>
void ListInsertBefore(Node* n, Node* at, Node*& first, Node*& last) {
  Node* prev = at ? at->lpPrev : last;
  n->lpPrev = prev;
  n->lpNext = at;
  if (prev)
    prev->lpNext = n;
  else
    first = n;
  if (at)
    at->lpPrev = n;
  else
    last = n;
}

template <typename Node>
void ListAppend(Node* n, Node*& first, Node*& last) {
  ListInsertBefore(n, static_cast<Node*>(nullptr), first, last);
}

// Swaps a with the node after it.
template <typename Node>
void ListSwapWithNext(Node* a, Node*& first, Node*& last) {
  Node* b = a->lpNext;
  ListUnlink(b, first, last);
  ListInsertBefore(b, a, first, last);
}
