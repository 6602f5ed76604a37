// Manual ordering by native drag and drop. One set of stable handlers serves
// every row and card; each element names its task in data-task-id.
import { type DragEvent, useCallback, useMemo, useRef, useState } from "react";
import type { DropSide } from "./taskList";

export interface DropTarget {
  taskId: string;
  side: DropSide;
}

export interface DragHandlers {
  onDragStart: (e: DragEvent<HTMLElement>) => void;
  onDragEnter: (e: DragEvent<HTMLElement>) => void;
  onDragOver: (e: DragEvent<HTMLElement>) => void;
  onDragLeave: (e: DragEvent<HTMLElement>) => void;
  onDrop: (e: DragEvent<HTMLElement>) => void;
  onDragEnd: () => void;
}

/** "before" in the first half of the element: the left half on the board, the top half in the list. */
export function dropSide(rect: { left: number; top: number; width: number; height: number }, x: number, y: number, horizontal: boolean): DropSide {
  return horizontal ? (x < rect.left + rect.width / 2 ? "before" : "after") : y < rect.top + rect.height / 2 ? "before" : "after";
}

function taskIdOf(e: DragEvent<HTMLElement>): string | undefined {
  return e.currentTarget.dataset.taskId;
}

export function useTaskDrag(horizontal: boolean, onMove: (draggedId: string, targetId: string, side: DropSide) => void) {
  const [dragTaskId, setDragTaskId] = useState<string | null>(null);
  const [dropTarget, setDropTarget] = useState<DropTarget | null>(null);
  const dragging = useRef<string | null>(null);
  const target = useRef<DropTarget | null>(null);
  const layout = useRef({ horizontal, onMove });
  layout.current = { horizontal, onMove };

  const showTarget = useCallback((next: DropTarget | null) => {
    const now = target.current;
    if (now === next || (now && next && now.taskId === next.taskId && now.side === next.side)) return;
    target.current = next;
    setDropTarget(next);
  }, []);

  const clear = useCallback(() => {
    dragging.current = null;
    setDragTaskId(null);
    showTarget(null);
  }, [showTarget]);

  const handlers = useMemo<DragHandlers>(() => {
    const sideOf = (e: DragEvent<HTMLElement>) =>
      dropSide(e.currentTarget.getBoundingClientRect(), e.clientX, e.clientY, layout.current.horizontal);
    const accept = (e: DragEvent<HTMLElement>) => {
      const id = taskIdOf(e);
      if (!id || dragging.current === null) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "move";
      showTarget({ taskId: id, side: sideOf(e) });
    };
    return {
      onDragStart(e) {
        const id = taskIdOf(e);
        if (!id) return;
        const el = e.currentTarget;
        const rect = el.getBoundingClientRect();
        e.dataTransfer.effectAllowed = "move";
        e.dataTransfer.setData("text/plain", id);
        e.dataTransfer.setDragImage(el, e.clientX - rect.left, e.clientY - rect.top);
        dragging.current = id;
        // Changing the dragged element's classes inside dragstart can cancel the drag.
        setTimeout(() => {
          if (dragging.current === id) setDragTaskId(id);
        }, 0);
      },
      // WebKit sends only dragenter, not dragover, on a move that reaches a
      // new element, and takes its answer as the drop's acceptance: both accept.
      onDragEnter(e) {
        accept(e);
      },
      onDragOver(e) {
        accept(e);
      },
      onDragLeave(e) {
        const id = taskIdOf(e);
        const el = e.currentTarget;
        // WebKit gives dragleave no relatedTarget: ask what lies under the pointer.
        const entered = e.relatedTarget ?? document.elementFromPoint(e.clientX, e.clientY);
        if (entered instanceof Node && el.contains(entered)) return;
        if (target.current?.taskId === id) showTarget(null);
      },
      onDrop(e) {
        const id = taskIdOf(e);
        if (!id) return;
        e.preventDefault();
        const dragged = dragging.current;
        if (dragged !== null && dragged !== id) layout.current.onMove(dragged, id, sideOf(e));
        clear();
      },
      onDragEnd() {
        clear();
      },
    };
  }, [clear, showTarget]);

  return { dragTaskId, dropTarget, handlers };
}
