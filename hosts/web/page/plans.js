// The plans the page keeps in the browser's local storage: the newest
// MaxKept plans that hold walls, each its own entry, so that a new plan,
// a plan reopened from "Recent plans" or a second tab never takes another's
// place. Each run of the program that changes the walls it started with
// keeps them under an entry of its own. Every failure to keep or read is
// told in words (window.wallviewPlans.problem), and the page goes on
// without storage.
'use strict';

(function () {
  const ListKey = 'wallview.plans';
  const OldKey = 'wallview.plan';  // the single plan kept before the list
  const MaxKept = 20;
  // A plan file is at most this long (as the programs on the desktop read it).
  const MaxPlanBytes = 64 * 1024;

  const plans = {
    problem: '',  // the last failure of the storage, in words; '' when none
    onChange: null,
  };
  window.wallviewPlans = plans;

  function storage() {
    try {
      const store = window.localStorage;
      if (!store) throw new Error('no storage');
      return store;
    } catch (e) {
      plans.problem = 'This browser keeps no storage for this page (it is turned off), so plans are not ' +
        'kept after the page is closed. Download a plan to keep it.';
      return null;
    }
  }

  function read() {
    const store = storage();
    if (!store) return [];
    let list = [];
    try {
      const text = store.getItem(ListKey);
      if (text) list = JSON.parse(text);
      if (!Array.isArray(list)) list = [];
      // The plan of an earlier version of the page joins the list.
      const old = store.getItem(OldKey);
      if (old && !list.some((entry) => entry.text === old)) list.push({ id: 'earlier', savedAt: 0, text: old });
    } catch (e) {
      plans.problem = 'The plans kept in this browser cannot be read (' + e.message + ').';
      return [];
    }
    return list.filter((entry) => entry && typeof entry.text === 'string' && typeof entry.id === 'string');
  }

  function wallCount(text) {
    return text.split('\n').filter((line) => /^\s*-?\d/.test(line)).length;
  }

  plans.byteLength = (text) => new TextEncoder().encode(text).length;
  plans.MaxPlanBytes = MaxPlanBytes;

  // The kept plans, newest first: {id, savedAt, text, walls}.
  plans.list = () => read()
    .map((entry) => Object.assign({}, entry, { walls: wallCount(entry.text) }))
    .sort((a, b) => b.savedAt - a.savedAt);

  plans.newId = () => Date.now().toString(36) + '-' + Math.random().toString(36).slice(2, 10);

  // Keeps text under id, in place of what id held; the oldest past MaxKept
  // go. Returns true when kept, false (with problem said) when not.
  plans.keep = (id, text) => {
    if (wallCount(text) === 0) return true;
    if (plans.byteLength(text) > MaxPlanBytes) {
      plans.problem = 'This plan is larger than 64 KB and cannot be loaded back, so it is not kept.';
      return false;
    }
    const store = storage();
    if (!store) return false;
    // Only what can be loaded back is kept (an earlier page's plan past the
    // limit stays where it was, to be downloaded).
    const list = read().filter((entry) => entry.id !== id && plans.byteLength(entry.text) <= MaxPlanBytes);
    list.push({ id, savedAt: Date.now(), text });
    list.sort((a, b) => a.savedAt - b.savedAt);
    while (list.length > MaxKept) list.shift();
    try {
      store.setItem(ListKey, JSON.stringify(list));
      const old = store.getItem(OldKey);
      if (old !== null && list.some((entry) => entry.text === old)) store.removeItem(OldKey);
    } catch (e) {
      plans.problem = (e && e.name === 'QuotaExceededError')
        ? 'The browser\'s storage for this page is full, so this plan is not kept. Download it to keep it.'
        : 'This plan could not be kept in the browser (' + (e && e.message ? e.message : e) + '). ' +
          'Download it to keep it.';
      return false;
    }
    plans.problem = '';
    return true;
  };

  // The newest kept plan, or null.
  plans.newest = () => plans.list()[0] || null;

  // Another tab kept or removed a plan.
  window.addEventListener('storage', (event) => {
    if (event.key === ListKey && plans.onChange) plans.onChange();
  });
})();
