'use strict';
// Pictures by login, as GitHub's web host serves them: "/<login>.png" redirects to the avatar.

const test = require('node:test');
const assert = require('node:assert');
const { startSim } = require('./helpers');

test('a login picture redirects to that account\'s avatar, sized as asked, and an unknown login is a 404', async () => {
  const { sim, base, close } = await startSim();
  try {
    const member = [...sim.world.users.values()][0];
    const org = [...sim.world.orgs.values()][0];
    const cases = [
      { path: `/${member.login}.png?size=64`, status: 302, location: `/avatars/u/${member.databaseId}?v=4&s=64` },
      { path: `/${org.login}.png`, status: 302, location: `/avatars/o/${org.databaseId}?v=4` },
      { path: '/nobody-by-this-name.png?size=64', status: 404 },
    ];
    for (const c of cases) {
      const res = await fetch(`${base}${c.path}`, { redirect: 'manual' });
      assert.strictEqual(res.status, c.status, c.path);
      if (c.location) assert.strictEqual(res.headers.get('location'), `${base}${c.location}`, c.path);
    }
    // Followed, the redirect ends in a PNG, and two people get different pictures.
    const other = [...sim.world.users.values()][1];
    const [a, b] = await Promise.all([member, other].map(async (u) => {
      const res = await fetch(`${base}/${u.login}.png?size=32`);
      assert.strictEqual(res.status, 200);
      assert.strictEqual(res.headers.get('content-type'), 'image/png');
      return Buffer.from(await res.arrayBuffer());
    }));
    assert.deepStrictEqual([...a.subarray(1, 4)].map((c) => String.fromCharCode(c)).join(''), 'PNG');
    assert.notDeepStrictEqual(a, b);
  } finally {
    await close();
  }
});
