// A link that carries the plan: Copy link puts the plan, compressed (raw
// deflate) and in URL-safe base64, in the address's fragment (#plan=...);
// opening such a link starts the editor with that plan, which becomes the
// kept plan. A fragment that is broken or too large gives a message and an
// empty editor.
'use strict';

(function () {
  const api = window.wallview;
  const $ = (id) => document.getElementById(id);
  const Prefix = '#plan=';
  // A full plan (250 walls) is some 6 KB of text and far less compressed.
  const MaxFragment = 32 * 1024;
  const MaxPlan = window.wallviewPlans.MaxPlanBytes;

  function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('it holds characters a link of this page never has');
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, (c) => c.charCodeAt(0));
  }

  async function deflate(text) {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // Inflates at most MaxPlan bytes: a fragment cannot make the page take
  // more memory than that.
  async function inflate(bytes) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > MaxPlan) {
        reader.cancel().catch(() => {});
        throw new Error('its plan is larger than any plan of the program');
      }
      parts.push(value);
    }
    return new TextDecoder('utf-8', { fatal: true }).decode(await new Blob(parts).arrayBuffer());
  }

  async function encode(plan) { return Prefix + toBase64Url(await deflate(plan)); }

  async function decode(fragment) {
    const data = fragment.slice(Prefix.length);
    if (data.length > MaxFragment) throw new Error('it is longer than any link to a plan');
    let bytes;
    try {
      bytes = fromBase64Url(data);
    } catch (e) {
      throw new Error(e.message.startsWith('it ') ? e.message : 'it is cut short or changed');
    }
    try {
      return await inflate(bytes);
    } catch (e) {
      throw new Error(e.message.startsWith('its ') ? e.message : 'it is cut short or changed');
    }
  }

  // The plan of the address's fragment, for the next run; once only.
  let pending = location.hash.startsWith(Prefix) ? location.hash : null;

  api.hooks.startPlan.push(async () => {
    if (!pending) return null;
    const fragment = pending;
    pending = null;
    // The plan is kept from now on: the address goes back to the page's own.
    history.replaceState(null, '', location.pathname + location.search);
    let plan;
    try {
      plan = await decode(fragment);
    } catch (e) {
      api.showMessage('The link\'s plan could not be read: ' + e.message + '. The editor starts empty; ' +
                      'ask for the link again, or copy it whole.');
      return '';
    }
    const error = api.checkPlan(plan);
    if (error) {
      api.showMessage('The link\'s plan is not a plan of this program (' + error + '). The editor starts empty.');
      return '';
    }
    // The page keeps it as a plan of its own.
    return plan;
  });

  // A link opened in a page that is already open only changes the fragment.
  window.addEventListener('hashchange', () => {
    if (!location.hash.startsWith(Prefix)) return;
    pending = location.hash;
    api.start();
  });

  $('plan-link').addEventListener('click', async () => {
    const plan = api.plan();
    if (!plan) {
      api.showMessage('No plan yet: draw a wall first.');
      return;
    }
    const url = location.href.split('#')[0] + await encode(plan);
    const box = $('link-text');
    box.value = url;
    $('link-box').hidden = false;
    api.link = url;
    try {
      await navigator.clipboard.writeText(url);
      api.showMessage('');
      $('status').textContent = 'The link to this plan is copied.';
    } catch (e) {
      // No clipboard for the page: the link stands selected to copy by hand.
      box.focus();
      box.select();
      $('status').textContent = 'The link to this plan is below: copy it from there.';
    }
  });

  api.encodePlanLink = encode;
})();
